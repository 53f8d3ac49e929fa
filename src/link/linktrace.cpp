/*
 * Defines the link's trace category, which logs Info and above by default.
 */
#include "link/linktrace.h"

Q_LOGGING_CATEGORY(lcLink, "velmar.link", QtInfoMsg)
