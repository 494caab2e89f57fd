// The render layer's error type.
#include "host/render/render_error.h"

ERenderError::~ERenderError() = default;
