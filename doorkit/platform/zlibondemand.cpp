// doorkit/platform/zlibondemand.cpp — the zlib calls of libtelnet's archive, bound to libz.so.1
// the first time one is made. libtelnet compresses only for MCCP, which a telnet peer has to ask
// for; a call that never meets it should not have the loader map and bind libz before its first
// screen. Built into the programs only with libtelnet's archive (the shared libtelnet brings libz
// itself); the Debian package depends on zlib1g all the same.
#include <dlfcn.h>
#include <zlib.h>

namespace {

constexpr const char* kLibz = "libz.so.1";

struct Libz {
    decltype(&::deflateInit_) startDeflate = nullptr;
    decltype(&::deflate) deflate = nullptr;
    decltype(&::deflateEnd) deflateEnd = nullptr;
    decltype(&::inflateInit_) startInflate = nullptr;
    decltype(&::inflate) inflate = nullptr;
    decltype(&::inflateEnd) inflateEnd = nullptr;
    decltype(&::zError) error = nullptr;
};

template <typename Pointer>
bool Find(void* library, const char* name, Pointer* pointer) {
    *pointer = reinterpret_cast<Pointer>(::dlsym(library, name));
    return *pointer != nullptr;
}

// nullptr when libz cannot be loaded or lacks a call: every stream then fails to start, which
// libtelnet reports as it reports a zlib that has no memory, and the call goes on uncompressed.
const Libz* Zlib() {
    static const Libz* const loaded = [] {
        static Libz lib;
        void* library = ::dlopen(kLibz, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return static_cast<const Libz*>(nullptr);
        const bool all = Find(library, "deflateInit_", &lib.startDeflate) && Find(library, "deflate", &lib.deflate) &&
                         Find(library, "deflateEnd", &lib.deflateEnd) &&
                         Find(library, "inflateInit_", &lib.startInflate) && Find(library, "inflate", &lib.inflate) &&
                         Find(library, "inflateEnd", &lib.inflateEnd) && Find(library, "zError", &lib.error);
        return all ? static_cast<const Libz*>(&lib) : nullptr;  // stays loaded until the program ends
    }();
    return loaded;
}

}  // namespace

extern "C" {

int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
    const Libz* z = Zlib();
    return z ? z->startDeflate(stream, level, version, streamSize) : Z_VERSION_ERROR;
}

int inflateInit_(z_streamp stream, const char* version, int streamSize) {
    const Libz* z = Zlib();
    return z ? z->startInflate(stream, version, streamSize) : Z_VERSION_ERROR;
}

// A stream exists only once an init above succeeded, so libz is there for the rest.
int deflate(z_streamp stream, int flush) {
    const Libz* z = Zlib();
    return z ? z->deflate(stream, flush) : Z_STREAM_ERROR;
}

int deflateEnd(z_streamp stream) {
    const Libz* z = Zlib();
    return z ? z->deflateEnd(stream) : Z_STREAM_ERROR;
}

int inflate(z_streamp stream, int flush) {
    const Libz* z = Zlib();
    return z ? z->inflate(stream, flush) : Z_STREAM_ERROR;
}

int inflateEnd(z_streamp stream) {
    const Libz* z = Zlib();
    return z ? z->inflateEnd(stream) : Z_STREAM_ERROR;
}

const char* zError(int code) {
    const Libz* z = Zlib();
    return z ? z->error(code) : "zlib (libz.so.1) cannot be loaded";
}

}  // extern "C"
