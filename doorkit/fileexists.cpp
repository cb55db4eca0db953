// doorkit/fileexists.cpp — the kit's FileExists, over the lookup the whole program shares.
#include "common/filelookup.h"
#include "doorkit/doorkit.h"

namespace doorkit {

int FileExists(std::string_view name) { return common::ResolveFileName(name).empty() ? 0 : 1; }

}  // namespace doorkit
