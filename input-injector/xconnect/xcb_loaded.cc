// The libxcb and libXau calls the product makes (the X connection's, and
// the xcb-xtest and xcb-xkb archives' it links), each forwarded to the
// library, which is opened at the first of them rather than linked: a
// start-up on a Wayland compositor never tries X, and loading libxcb with
// the four libraries it needs was a quarter of such a start-up's
// instructions. Without the library no X server connects: every call fails
// as on a connection in error.
#include <X11/Xauth.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "backend/loaded.h"

namespace {

// Bound lazily, as a linked library is: a start-up calls a few of its
// functions.
void* xcb() {
  static void* handle = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  return handle;
}

// libxcb's own dependency, opened with it.
void* xau() {
  static void* handle = xcb() ? dlopen("libXau.so.6", RTLD_LAZY | RTLD_LOCAL) : nullptr;
  return handle;
}

}  // namespace

#define INJECTOR_XCB(result, name, parameters, arguments, failed) \
  INJECTOR_LOADED(xcb, result, name, parameters, arguments, failed)

INJECTOR_XCB(xcb_connection_t*, xcb_connect, (const char* name, int* screen), (name, screen), nullptr)
INJECTOR_XCB(xcb_connection_t*, xcb_connect_to_fd, (int fd, xcb_auth_info_t* auth), (fd, auth), nullptr)
INJECTOR_XCB(int, xcb_connection_has_error, (xcb_connection_t * c), (c), XCB_CONN_ERROR)
INJECTOR_XCB(void, xcb_disconnect, (xcb_connection_t * c), (c), void())
INJECTOR_XCB(int, xcb_flush, (xcb_connection_t * c), (c), 0)
INJECTOR_XCB(int, xcb_get_file_descriptor, (xcb_connection_t * c), (c), -1)
INJECTOR_XCB(const xcb_setup_t*, xcb_get_setup, (xcb_connection_t * c), (c), nullptr)
INJECTOR_XCB(int, xcb_parse_display, (const char* name, char** host, int* display, int* screen),
             (name, host, display, screen), 0)
INJECTOR_XCB(xcb_generic_event_t*, xcb_poll_for_queued_event, (xcb_connection_t * c), (c), nullptr)
INJECTOR_XCB(int, xcb_popcount, (uint32_t mask), (mask), __builtin_popcount(mask))
INJECTOR_XCB(const xcb_query_extension_reply_t*, xcb_get_extension_data, (xcb_connection_t * c, xcb_extension_t* ext),
             (c, ext), nullptr)
INJECTOR_XCB(void, xcb_prefetch_extension_data, (xcb_connection_t * c, xcb_extension_t* ext), (c, ext), void())
INJECTOR_XCB(unsigned int, xcb_send_request,
             (xcb_connection_t * c, int flags, struct iovec* vector, const xcb_protocol_request_t* request),
             (c, flags, vector, request), 0)
INJECTOR_XCB(void*, xcb_wait_for_reply, (xcb_connection_t * c, unsigned int request, xcb_generic_error_t** e),
             (c, request, e), nullptr)
INJECTOR_XCB(xcb_get_input_focus_cookie_t, xcb_get_input_focus, (xcb_connection_t * c), (c),
             xcb_get_input_focus_cookie_t{})
INJECTOR_XCB(xcb_get_input_focus_reply_t*, xcb_get_input_focus_reply,
             (xcb_connection_t * c, xcb_get_input_focus_cookie_t cookie, xcb_generic_error_t** e), (c, cookie, e),
             nullptr)
INJECTOR_XCB(xcb_query_pointer_cookie_t, xcb_query_pointer, (xcb_connection_t * c, xcb_window_t window), (c, window),
             xcb_query_pointer_cookie_t{})
INJECTOR_XCB(xcb_query_pointer_reply_t*, xcb_query_pointer_reply,
             (xcb_connection_t * c, xcb_query_pointer_cookie_t cookie, xcb_generic_error_t** e), (c, cookie, e),
             nullptr)
INJECTOR_XCB(xcb_screen_iterator_t, xcb_setup_roots_iterator, (const xcb_setup_t* setup), (setup),
             xcb_screen_iterator_t{})
INJECTOR_XCB(void, xcb_screen_next, (xcb_screen_iterator_t * i), (i), void())

// The authority file's cookie, read by libXau. A parameter list other than
// the header's would declare an overload, which the forwarder's decltype
// refuses to compile.
INJECTOR_LOADED(xau, Xauth*, XauGetBestAuthByAddr,
                (unsigned short family, unsigned short addressLength, const char* address,
                 unsigned short numberLength, const char* number, int typesLength, char** types,
                 const int* typeLengths),
                (family, addressLength, address, numberLength, number, typesLength, types, typeLengths), nullptr)
INJECTOR_LOADED(xau, void, XauDisposeAuth, (Xauth * auth), (auth), void())
