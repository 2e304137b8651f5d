// Resource and command ids. Plain #defines only: the Windows resource compiler
// reads this file too.
#pragma once

#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

#define IDD_ABOUTBOX 100
#define IDD_LUMVEX_DIALOG 101
#define IDR_MAINFRAME 128
#define IDR_MENU 129

#define ID_ADD_GRAPH 32772
#define ID_DELETE_ALL 32773
#define ID_LINE_WIDTH_1 32774
#define ID_LINE_WIDTH_2 32775
#define ID_LINE_WIDTH_3 32776
#define ID_DELETE_GRAPH_1 32777
#define ID_DELETE_GRAPH_2 32778
#define ID_DELETE_GRAPH_3 32779
#define ID_DELETE_GRAPH_4 32780
#define ID_DELETE_GRAPH_5 32781
#define ID_APP_ABOUT 57664
#define ID_HELP 57670
