// Owning pointers of the C library handles the host uses (cairo, pango, glib): one deleter that
// knows how each is released, so every file holds them the same way.
#pragma once

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoLayoutIter PangoLayoutIter;
typedef struct _PangoFontMetrics PangoFontMetrics;
typedef struct _PangoFontDescription PangoFontDescription;
typedef char gchar;

namespace livro {

/// Releases a handle with its library's own function (destroy, unref or free).
struct CHandleFree {
  void operator()(cairo_t* handle) const noexcept;
  void operator()(cairo_surface_t* handle) const noexcept;
  void operator()(cairo_font_options_t* handle) const noexcept;
  void operator()(cairo_scaled_font_t* handle) const noexcept;
  void operator()(PangoFontMap* handle) const noexcept;
  void operator()(PangoContext* handle) const noexcept;
  void operator()(PangoLayout* handle) const noexcept;
  void operator()(PangoLayoutIter* handle) const noexcept;
  void operator()(PangoFontMetrics* handle) const noexcept;
  void operator()(PangoFontDescription* handle) const noexcept;
  void operator()(gchar* handle) const noexcept;
};

/// `CPtr<PangoLayout> layout(pango_layout_new(context));`
template <class T>
using CPtr = std::unique_ptr<T, CHandleFree>;

}  // namespace livro
