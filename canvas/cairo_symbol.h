// Where pdf_cairo.cpp finds cairo's functions (and the few of fontconfig's it
// names faces with). Most programs open the shared library by name the first
// time a PDF is written (cairo_shared.cpp, part of lumvex_canvas), so no
// start and no other picture loads it. A program linked statically links
// cairo in instead: it adds cairo_linked.cpp to its own sources, whose
// definitions then stand in for the library's and keep dlopen out of it.
#pragma once

// The functions pdf_cairo.cpp takes, each once: X(name) for every one.
#define LUMVEX_CAIRO_FUNCTIONS(X)                                                                                    \
    X(cairo_pdf_surface_create_for_stream) X(cairo_pdf_surface_set_metadata) X(cairo_surface_finish)                 \
    X(cairo_surface_destroy) X(cairo_surface_status) X(cairo_create) X(cairo_destroy) X(cairo_status) X(cairo_scale) \
    X(cairo_translate) X(cairo_save) X(cairo_restore) X(cairo_rectangle) X(cairo_clip) X(cairo_set_source_rgb)       \
    X(cairo_fill) X(cairo_move_to) X(cairo_line_to) X(cairo_set_line_width) X(cairo_set_line_cap)                    \
    X(cairo_set_line_join) X(cairo_stroke) X(cairo_ft_font_face_create_for_pattern) X(cairo_toy_font_face_create)    \
    X(cairo_font_face_destroy) X(cairo_font_face_status) X(cairo_set_font_face) X(cairo_set_font_size)               \
    X(cairo_show_text_glyphs) X(FcPatternCreate) X(FcPatternAddString) X(FcPatternAddInteger) X(FcPatternDestroy)

namespace lumvex::canvas {

// The library's name, for messages.
extern const char* const kCairoLibraryName;

// The function of that name; nullptr when cairo cannot be had.
void* CairoSymbol(const char* name);

}  // namespace lumvex::canvas
