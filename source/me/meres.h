// Resource identifiers of cmdcore.
#pragma once

// The text of error code n is string 256 + n.
#define IDS_ERROR_BASE 256
