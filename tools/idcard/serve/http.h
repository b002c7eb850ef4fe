// cpp-httplib with the bridge's settings: no TLS or compression (loopback
// only), and the bridge's limits on the request line and headers.
#ifndef IDCARD_SERVE_HTTP_H
#define IDCARD_SERVE_HTTP_H

#define CPPHTTPLIB_HEADER_MAX_LENGTH 8192
#define CPPHTTPLIB_REQUEST_URI_MAX_LENGTH 8192
#include <httplib.h>

#endif
