// How each C handle is released.
#include "host/base/c_handles.h"

#include <cairo.h>
#include <glib-object.h>
#include <pango/pangocairo.h>

// Overload resolution on the handle type picks the release function, so a TkCPtr needs no deleter
// of its own; unique_ptr calls it only for a handle that is not null.
void TkCHandleFree::operator()(cairo_t* handle) const noexcept {
  cairo_destroy(handle);
}
void TkCHandleFree::operator()(cairo_surface_t* handle) const noexcept {
  cairo_surface_destroy(handle);
}
void TkCHandleFree::operator()(cairo_font_options_t* handle) const noexcept {
  cairo_font_options_destroy(handle);
}
void TkCHandleFree::operator()(cairo_scaled_font_t* handle) const noexcept {
  cairo_scaled_font_destroy(handle);
}
void TkCHandleFree::operator()(PangoFontMap* handle) const noexcept {
  // Font maps, contexts and layouts are GObjects: this gives up one reference, and the object
  // lives on while others hold one.
  g_object_unref(handle);
}
void TkCHandleFree::operator()(PangoContext* handle) const noexcept {
  g_object_unref(handle);
}
void TkCHandleFree::operator()(PangoLayout* handle) const noexcept {
  g_object_unref(handle);
}
void TkCHandleFree::operator()(PangoLayoutIter* handle) const noexcept {
  pango_layout_iter_free(handle);
}
void TkCHandleFree::operator()(PangoFontMetrics* handle) const noexcept {
  pango_font_metrics_unref(handle);
}
void TkCHandleFree::operator()(PangoFontDescription* handle) const noexcept {
  pango_font_description_free(handle);
}
void TkCHandleFree::operator()(gchar* handle) const noexcept {
  // Only for memory allocated by glib, not for text from new or a literal.
  g_free(handle);
}
