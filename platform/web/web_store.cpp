#include "platform/web/web_store.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/core/log.h"

namespace engine {
namespace {

WebStore::Ready readyCallback = nullptr;
bool persistent = false;
bool refusalLogged = false;

// The reason the browser gave, as a string the caller frees.
EM_JS(char*, siegeline_store_take_error, (), {
  const text = String(Module.siegelineStoreError || "unknown reason");
  Module.siegelineStoreError = null;
  return allocateUTF8(text);
});

std::string TakeError() {
  char* text = siegeline_store_take_error();
  std::string reason = text ? text : "";
  std::free(text);
  return reason;
}

// IndexedDB may be missing altogether (some private modes) or throw on open; either is
// reported through the same callback as a failed read, never as an exception.
EM_JS(void, siegeline_store_open, (const char* folderText), {
  const folder = UTF8ToString(folderText);
  const status = Module.siegelineStatus = Module.siegelineStatus || {};
  status.storeFlushes = 0;
  try { FS.mkdirTree(folder); } catch (e) {}
  const fail = (e) => {
    Module.siegelineStoreError = (e && (e.message || e.name)) || String(e);
    _siegeline_store_opened(0);
  };
  let db = null;
  try { db = typeof indexedDB !== "undefined" ? indexedDB : null; } catch (e) {}
  if (!db) return fail("this browser offers no IndexedDB");
  try { FS.mount(IDBFS, {}, folder); } catch (e) { return fail(e); }
  try {
    FS.syncfs(true, (e) => { if (e) fail(e); else _siegeline_store_opened(1); });
  } catch (e) { fail(e); }
});

// One flush at a time: a save during a flush is written by the one queued after it.
EM_JS(void, siegeline_store_flush, (), {
  const status = Module.siegelineStatus;
  if (Module.siegelineFlushing) { Module.siegelineFlushAgain = true; return; }
  Module.siegelineFlushing = true;
  const done = (e) => {
    Module.siegelineFlushing = false;
    if (e) {
      Module.siegelineStoreError = (e && (e.message || e.name)) || String(e);
      _siegeline_store_flushed(0);
    } else {
      status.storeFlushes = (status.storeFlushes || 0) + 1;
      _siegeline_store_flushed(1);
    }
    if (Module.siegelineFlushAgain) { Module.siegelineFlushAgain = false; _siegeline_store_flush_again(); }
  };
  try { FS.syncfs(false, done); } catch (e) { done(e); }
});

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void siegeline_store_opened(int ok) {
  persistent = ok != 0;
  if (!persistent) {
    refusalLogged = true;
    Log::Warning("Saves: the browser's storage cannot be opened (" + TakeError() +
                 "); playing with the default profile, and nothing is kept after the page closes");
  }
  if (readyCallback) readyCallback();
}

EMSCRIPTEN_KEEPALIVE void siegeline_store_flushed(int ok) {
  if (ok || refusalLogged) {
    if (!ok) TakeError();
    return;
  }
  refusalLogged = true;
  persistent = false;
  Log::Warning("Saves: the browser's storage refused a save (" + TakeError() +
               "); the game goes on, and its saves are kept only until the page closes");
}

EMSCRIPTEN_KEEPALIVE void siegeline_store_flush_again() { WebStore::Flush(); }

}  // extern "C"

void WebStore::Open(const std::string& folder, Ready ready) {
  readyCallback = ready;
  siegeline_store_open(folder.c_str());
}

void WebStore::Flush() {
  // A store that failed once is not asked again: the saves stay in memory, and one line said so.
  if (persistent) siegeline_store_flush();
}

bool WebStore::Persistent() { return persistent; }

}  // namespace engine
