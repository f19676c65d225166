// Loaded into a Wayland client (LD_PRELOAD) by bench/wlbench.py: writes the time
// (CLOCK_MONOTONIC, in ns) at which the client first commits a surface that has a buffer
// attached, its first frame on the way to the screen, to the file descriptor named by
// ZULMARA_FIRST_COMMIT_FD. Every request goes on to libwayland-client unchanged.
#include <time.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The wl_surface requests of the core protocol.
enum { SurfaceAttach = 1, SurfaceCommit = 6 };

namespace {
constexpr int MaxArguments = 20;  // libwayland's own limit for a message

void* attached = nullptr;  // the surface that last had a buffer attached
bool told = false;

void Tell() {
  const char* fd = getenv("ZULMARA_FIRST_COMMIT_FD");
  if (told || fd == nullptr) return;
  told = true;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[32];
  const int length = snprintf(line, sizeof line, "%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
  if (write(std::atoi(fd), line, size_t(length)) < 0) told = true;
}
}  // namespace

// The arguments as wl_proxy_marshal_flags takes them, read by the request's signature.
extern "C" wl_proxy* wl_proxy_marshal_flags(wl_proxy* proxy, uint32_t opcode,
                                            const wl_interface* interface, uint32_t version,
                                            uint32_t flags, ...) {
  // A proxy starts with its object, which starts with its interface.
  const wl_interface* own = *reinterpret_cast<const wl_interface* const*>(proxy);
  const char* signature = own->methods[opcode].signature;
  wl_argument args[MaxArguments] = {};
  va_list list;
  va_start(list, flags);
  int count = 0;
  for (const char* c = signature; *c != '\0' && count < MaxArguments; ++c) {
    switch (*c) {
      case 'i':
        args[count++].i = va_arg(list, int32_t);
        break;
      case 'u':
        args[count++].u = va_arg(list, uint32_t);
        break;
      case 'f':
        args[count++].f = va_arg(list, wl_fixed_t);
        break;
      case 's':
        args[count++].s = va_arg(list, const char*);
        break;
      case 'o':
        args[count++].o = va_arg(list, wl_object*);
        break;
      case 'n':
        args[count++].o = va_arg(list, wl_object*);
        break;
      case 'a':
        args[count++].a = va_arg(list, wl_array*);
        break;
      case 'h':
        args[count++].h = va_arg(list, int32_t);
        break;
      default:
        break;  // '?' and the version's digits
    }
  }
  va_end(list);
  if (std::strcmp(own->name, "wl_surface") == 0) {
    if (opcode == SurfaceAttach && args[0].o != nullptr) attached = proxy;
    if (opcode == SurfaceCommit && attached == proxy) Tell();
  }
  return wl_proxy_marshal_array_flags(proxy, opcode, interface, version, flags, args);
}
