// The class colour table.
#include "colours.h"

// Looks up a class's colours in a table that lasts as long as the program, so callers may keep the
// returned reference.
const TClassColours& ClassColours(int classIndex) {
  static const TClassColours table[kShownClasses] = {
      {RGB(192, 192, 192), RGB(208, 176, 176), RGB(255, 0, 0), RGB(255, 96, 96), RGB(192, 0, 0)},
      {RGB(192, 192, 192), RGB(208, 192, 176), RGB(255, 153, 0), RGB(255, 192, 96), RGB(192, 128, 0)},
      {RGB(192, 192, 192), RGB(208, 208, 176), RGB(255, 255, 0), RGB(255, 255, 96), RGB(192, 192, 0)},
      {RGB(192, 192, 192), RGB(160, 192, 208), RGB(51, 153, 204), RGB(128, 192, 224), RGB(48, 128, 160)},
      {RGB(192, 192, 192), RGB(160, 176, 176), RGB(153, 204, 204), RGB(192, 224, 224), RGB(128, 160, 160)},
  };
  // Clamping keeps the index inside the table: -1 takes the first row, 7 the last.
  if (classIndex < 0) classIndex = 0;
  if (classIndex >= kShownClasses) classIndex = kShownClasses - 1;
  return table[classIndex];
}
