// cpp-httplib with the bridge's settings: enough workers for every event
// listener plus requests, and no TLS or compression (loopback only).
#ifndef IDCARD_SERVE_HTTP_H
#define IDCARD_SERVE_HTTP_H

#define CPPHTTPLIB_THREAD_POOL_COUNT 24
#define CPPHTTPLIB_HEADER_MAX_LENGTH 8192
#define CPPHTTPLIB_REQUEST_URI_MAX_LENGTH 8192
#include <httplib.h>

#endif
