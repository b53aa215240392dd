// The company name every module and driver reports as its vendor, and the
// registry key under which the kit's modules and drivers keep their settings.
#pragma once

constexpr char kCompanyName[] = "Norvalis AB";

// A literal, so that subkeys join it at compile time: ORVEL_KIT_KEY "\\Telnet".
#define ORVEL_KIT_KEY "Software\\Norvalis\\Orvel Kit"
