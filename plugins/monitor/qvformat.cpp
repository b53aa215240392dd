// Placeholder expansion of the actions' texts.
#include "qvformat.h"

#include <string.h>

#include <string>

#include "qverrbook.h"
#include "qvmodel.h"

const char* QvFormatString::Expand(QvEvent& event, QvString& output) {
  std::string out;
  const char* at = Text();
  while (at) {
    const char* open = strstr(at, "<%");
    if (!open) {
      out += at;
      break;
    }
    out.append(at, (size_t)(open - at));
    // The closing is looked for from the opening itself: "<%>" closes at once.
    const char* close = strstr(open + 1, "%>");
    if (!close || close <= open + 2) break;
    std::string name(open + 2, (size_t)(close - open - 2));
    QvString value;
    if (event.GetProperty(name.c_str(), value))
      out += value.Text() ? value.Text() : "";
    else
      QV_TRACE("Property %s does not exist", name.c_str());
    at = close + 2;
  }
  output.Assign(out.c_str());
  return output.Text();
}
