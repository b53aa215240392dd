// The tree dump to standard output, in a file of its own: <iostream> puts
// the standard streams' set-up and flush into every module that links it,
// and the flush, run as a driver DLL is freed, leaves handles of the freeing
// thread behind (see common/pxonce).
#include "xml4.h"

#include <iostream>

namespace XML4 {

void DumpTree(Element* element, int depth) { DumpTree(element, std::cout, depth); }

}  // namespace XML4
