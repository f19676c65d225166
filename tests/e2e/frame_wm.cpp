// A window manager for the frame rule's test: it puts each window into a frame window far
// larger than any frame drawn, 38 px at the sides and the bottom and 59 px at the top (as
// weston's XWayland puts a window into a frame with its shadow), and declares no frame
// (_NET_FRAME_EXTENTS is not among what it supports). A window is framed where it first
// asks to be; the frame follows its size. It runs until the X server goes.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int Side = 38, Top = 59;

xcb_connection_t* x;
xcb_window_t root;
std::map<xcb_window_t, xcb_window_t> frames;  // client -> frame

xcb_atom_t Atom(const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// What the window manager supports, as weston's says it, and the check window that shows a
// window manager runs.
void Announce() {
  const xcb_window_t check = xcb_generate_id(x);
  xcb_create_window(x, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t supporting = Atom("_NET_SUPPORTING_WM_CHECK");
  for (xcb_window_t w : {root, check}) {
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, supporting, XCB_ATOM_WINDOW, 32, 1, &check);
  }
  const std::vector<xcb_atom_t> supported{Atom("_NET_WM_STATE"), Atom("_NET_ACTIVE_WINDOW")};
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, root, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                      uint32_t(supported.size()), supported.data());
}

void Frame(xcb_window_t client) {
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x, xcb_get_geometry(x, client), nullptr);
  if (g == nullptr) return;
  const xcb_window_t frame = xcb_generate_id(x);
  const uint32_t values[] = {
      0x808080, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT};
  xcb_create_window(x, XCB_COPY_FROM_PARENT, frame, root, g->x, g->y, uint16_t(g->width + 2 * Side),
                    uint16_t(g->height + Top + Side), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  std::free(g);
  xcb_change_save_set(x, XCB_SET_MODE_INSERT, client);
  xcb_reparent_window(x, client, frame, Side, Top);
  frames[client] = frame;
}

void Configure(const xcb_configure_request_event_t& e) {
  const auto found = frames.find(e.window);
  if (found == frames.end()) {
    std::vector<uint32_t> values;
    for (uint16_t bit = 1; bit <= XCB_CONFIG_WINDOW_STACK_MODE; bit <<= 1) {
      if (!(e.value_mask & bit)) continue;
      switch (bit) {
        case XCB_CONFIG_WINDOW_X:
          values.push_back(uint32_t(e.x));
          break;
        case XCB_CONFIG_WINDOW_Y:
          values.push_back(uint32_t(e.y));
          break;
        case XCB_CONFIG_WINDOW_WIDTH:
          values.push_back(e.width);
          break;
        case XCB_CONFIG_WINDOW_HEIGHT:
          values.push_back(e.height);
          break;
        case XCB_CONFIG_WINDOW_BORDER_WIDTH:
          values.push_back(e.border_width);
          break;
        case XCB_CONFIG_WINDOW_SIBLING:
          values.push_back(e.sibling);
          break;
        case XCB_CONFIG_WINDOW_STACK_MODE:
          values.push_back(e.stack_mode);
          break;
      }
    }
    xcb_configure_window(x, e.window, e.value_mask, values.data());
    return;
  }
  // A framed window keeps its place, as windows on a compositor's desktop do; its frame fits
  // around its size.
  const xcb_window_t frame = found->second;
  if (e.value_mask & (XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT)) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x, xcb_get_geometry(x, e.window), nullptr);
    if (g == nullptr) return;
    const uint32_t width = e.value_mask & XCB_CONFIG_WINDOW_WIDTH ? e.width : g->width;
    const uint32_t height = e.value_mask & XCB_CONFIG_WINDOW_HEIGHT ? e.height : g->height;
    std::free(g);
    const uint32_t client[] = {width, height};
    xcb_configure_window(x, e.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, client);
    const uint32_t outer[] = {width + 2 * Side, height + Top + Side};
    xcb_configure_window(x, frame, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, outer);
  }
}

}  // namespace

int main() {
  x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "frame_wm: no X display\n");
    return 1;
  }
  root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  if (xcb_generic_error_t* error = xcb_request_check(
          x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, mask))) {
    std::fprintf(stderr, "frame_wm: another window manager runs\n");
    std::free(error);
    return 1;
  }
  Announce();
  xcb_flush(x);
  while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
    switch (event->response_type & 0x7f) {
      case XCB_MAP_REQUEST: {
        const auto* e = reinterpret_cast<xcb_map_request_event_t*>(event);
        if (!frames.count(e->window)) Frame(e->window);
        xcb_map_window(x, e->window);
        xcb_map_window(x, frames[e->window]);
        break;
      }
      case XCB_CONFIGURE_REQUEST:
        Configure(*reinterpret_cast<xcb_configure_request_event_t*>(event));
        break;
      case XCB_UNMAP_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        const auto found = frames.find(e->window);
        if (found != frames.end()) xcb_unmap_window(x, found->second);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        const auto found = frames.find(e->window);
        if (found != frames.end()) {
          xcb_destroy_window(x, found->second);
          frames.erase(found);
        }
        break;
      }
    }
    std::free(event);
    xcb_flush(x);
  }
  return 0;
}
