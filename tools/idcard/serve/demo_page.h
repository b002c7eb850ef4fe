// The demo page (demo_page.html), built into the tool.
#ifndef IDCARD_SERVE_DEMO_PAGE_H
#define IDCARD_SERVE_DEMO_PAGE_H

#include <string>

namespace idcard::serve {

std::string DemoPage();

}  // namespace idcard::serve

#endif
