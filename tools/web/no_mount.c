// Emscripten's C library declares mount and umount but has no file systems to mount; the
// suites that ask get "not permitted" and skip those cases, as without mount rights.
#include <errno.h>

int mount(const char* source, const char* target, const char* type, unsigned long flags, const void* data) {
  (void)source, (void)target, (void)type, (void)flags, (void)data;
  errno = EPERM;
  return -1;
}

int umount(const char* target) {
  (void)target;
  errno = EPERM;
  return -1;
}
