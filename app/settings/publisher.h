// Who publishes this build and where its pages are: deployment data, kept in this one
// file so that a build for another publisher or another site changes nothing else.
// Values still marked "to be set" are placeholders until the publisher provides them.
#pragma once

namespace tsy::settings::publisher {

inline constexpr const char *name = "Brenlow Labs";
// The product's official page on the publisher's site.
inline constexpr const char *websiteUrl = "https://www.example.com/tessaryn";
// The public page that lists the program's published releases.
inline constexpr const char *releasesUrl = "https://www.example.com/tessaryn/releases";
inline constexpr const char *leadDeveloper = "Lead developer (to be set)";
// The publisher's rights statement.
inline constexpr const char *legalNotice = "© 2026 Brenlow Labs. All rights reserved.";

} // namespace tsy::settings::publisher
