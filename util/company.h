// The company name every module and driver reports as its vendor.
#pragma once

constexpr char kCompanyName[] = "Norvalis AB";
