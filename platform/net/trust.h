#pragma once
// The certificate authorities a connection trusts.
#include <memory>
#include <string>

namespace qn::net {

// The PEM text to trust when QUENNEX_DATA_SERVICE_CA names a bundle: the
// system's bundle followed by that one. nullptr when the variable is unset
// (the library's own default store is then used as it is). The text is kept
// between calls while neither file changes.
std::shared_ptr<const std::string> CombinedTrustBundle(const char* systemBundlePath);

}  // namespace qn::net
