#pragma once

namespace meldora {

// The vendor's web site, opened by "Meldora Home Page" and named to the messenger.
inline constexpr const char* kHomePage = "https://meldora.example.org/";

}  // namespace meldora
