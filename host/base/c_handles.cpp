// How each C handle is released.
#include "host/base/c_handles.h"

#include <cairo.h>
#include <glib-object.h>
#include <pango/pangocairo.h>

namespace livro {

// Each overload passes its handle to the release function that fits its type, so the type of the
// pointer alone decides how it is freed.
void CHandleFree::operator()(cairo_t* handle) const noexcept {
  cairo_destroy(handle);
}
// Drops one reference; a cairo_t drawing on the surface holds its own.
void CHandleFree::operator()(cairo_surface_t* handle) const noexcept {
  cairo_surface_destroy(handle);
}
void CHandleFree::operator()(cairo_font_options_t* handle) const noexcept {
  cairo_font_options_destroy(handle);
}
void CHandleFree::operator()(cairo_scaled_font_t* handle) const noexcept {
  cairo_scaled_font_destroy(handle);
}
// Font maps, contexts and layouts are GObjects, so they live until their last reference goes.
void CHandleFree::operator()(PangoFontMap* handle) const noexcept {
  g_object_unref(handle);
}
void CHandleFree::operator()(PangoContext* handle) const noexcept {
  g_object_unref(handle);
}
void CHandleFree::operator()(PangoLayout* handle) const noexcept {
  g_object_unref(handle);
}
// Not a GObject, so it has its own free function.
void CHandleFree::operator()(PangoLayoutIter* handle) const noexcept {
  pango_layout_iter_free(handle);
}
void CHandleFree::operator()(PangoFontMetrics* handle) const noexcept {
  pango_font_metrics_unref(handle);
}
void CHandleFree::operator()(PangoFontDescription* handle) const noexcept {
  pango_font_description_free(handle);
}
// Text allocated by GLib must go back through g_free.
void CHandleFree::operator()(gchar* handle) const noexcept {
  g_free(handle);
}

}  // namespace livro
