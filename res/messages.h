// Every text the viewer shows besides its menu (menu.h) and its About box
// (dialogs.h): the message boxes, the progress window of a long load, the
// empty window's text, the file dialog's filters and the plot's words beyond
// its labels. The export tool prints and draws the same texts. The plot's
// own labels (volts, the original's unit texts) are drawn by plot/.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphs/recording_reader.h"
#include "plot/plot_texts.h"

namespace lumvex::res {

using namespace std::string_view_literals;

// Shown in the window while no graph is loaded.
inline constexpr std::u16string_view kEmptyText = u"Нет загруженных графиков.";

// The open-file dialog's filters, as a raw list: description and pattern, each
// NUL-ended, and a final NUL.
inline constexpr std::u16string_view kRecordingFilter =
    u"Файлы сохранённых разрядов *.raz\0*.raz\0Файлы сохранённых зарядов *.zar\0*.zar\0\0"sv;

// The save-file dialog of the picture (Ctrl+S): a type for each kind of
// picture, in this order, each named with its pattern as the recordings' are.
// The first is chosen to begin with; a name typed without an extension takes
// the chosen type's.
struct PictureType {
    std::u16string_view description;
    std::u16string_view extension;  // no dot
};
inline constexpr PictureType kPicturePng{u"Рисунок PNG *.png", u"png"};
inline constexpr PictureType kPictureSvg{u"Рисунок SVG *.svg", u"svg"};
inline constexpr PictureType kPicturePdf{u"Документ PDF *.pdf", u"pdf"};

// The dialog's raw filter list of those types.
inline std::u16string PictureFilter(std::span<const PictureType> types)
{
    std::u16string raw;
    for (const PictureType& t : types) {
        raw += t.description;
        raw += u'\0';
        raw += u"*.";
        raw += t.extension;
        raw += u'\0';
    }
    raw += u'\0';
    return raw;
}

// The words of the plot beyond the original's labels: the unit of a view
// zoomed in to seconds, the curve cursor's line for a graph without a voltage
// at the cursor's time, and the A/B markers with their box.
inline constexpr PlotTexts kPlotTexts{
    .secondsLabel = u"Сек.    ",
    .curveNotStarted = u"ещё не начался",
    .curveEnded = u"уже закончился",
    .curveNoPoints = u"нет точек",
    .markerA = u"A",
    .markerB = u"B",
    .deltaTime = u"Δt ",
    .difference = u"Δ ",
    .millivoltsPerMinute = u" мВ/мин",
    .noRate = u"—",
};

// The progress window of a load that takes longer than a moment.
inline constexpr std::u16string_view kLoadingCaption = u"Загрузка графика";
inline constexpr std::u16string_view kLoadingCancel = u"Отмена";
inline std::u16string LoadingText(std::u16string_view fileName)
{
    return u"Чтение файла «" + std::u16string(fileName) + u"»";
}

// A message box: OK only, no icon.
struct MessageBoxText {
    std::u16string_view text;
    std::u16string_view caption;
};

// The two captions of the message boxes.
inline constexpr std::u16string_view kWarning = u"Внимание!";
inline constexpr std::u16string_view kError = u"Ошибка!";

// The box the viewer shows for an outcome of the Add-graph command; nothing
// for a graph loaded whole and for a load the user cancelled.
constexpr std::optional<MessageBoxText> MessageFor(LoadStatus status)
{
    switch (status) {
    case LoadStatus::Loaded:
    case LoadStatus::Cancelled:
        return std::nullopt;
    case LoadStatus::Truncated:
        return MessageBoxText{u"Файл содержит более 30000 точек.\nПоказаны первые 30000.", kWarning};
    case LoadStatus::LineTooLong:
        return MessageBoxText{u"Файл содержит слишком длинную строку.\nПоказаны точки до этой строки.", kWarning};
    case LoadStatus::DataLeftUnread:
        return MessageBoxText{u"После пустой или нераспознанной строки в файле есть ещё точки.\n"
                       u"Показаны точки до этой строки.",
                       kWarning};
    case LoadStatus::ValuesClamped:
        return MessageBoxText{u"Файл содержит напряжения вне допустимого диапазона.\n"
                              u"Показаны ближайшие допустимые значения.",
                              kWarning};
    case LoadStatus::StoreFull:
        return MessageBoxText{u"Уже загружено 5 графиков.\nДальнейшая загрузка невозможна.", kWarning};
    case LoadStatus::OpenFailed:
        return MessageBoxText{u"Не удалось открыть файл.", kError};
    case LoadStatus::ReadFailed:
        return MessageBoxText{u"Ошибка чтения файла.\nГрафик не загружен.", kError};
    case LoadStatus::UnknownLayout:
        return MessageBoxText{u"Формат файла не распознан.\nГрафик не загружен.", kError};
    }
    return std::nullopt;
}

// The picture could not be saved (Ctrl+S) under the name chosen, or put on
// the clipboard (Ctrl+C).
inline std::u16string PictureNotSavedText(std::u16string_view fileName, bool notAFile)
{
    if (notAFile)
        return u"«" + std::u16string(fileName) + u"» - не обычный файл.\nРисунок не сохранён.";
    return u"Не удалось записать файл «" + std::u16string(fileName) + u"».\nРисунок не сохранён.";
}
inline constexpr MessageBoxText kClipboardFailed{u"Не удалось поместить рисунок в буфер обмена.", kError};

}  // namespace lumvex::res
