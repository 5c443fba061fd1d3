#pragma once

// The date of the build as "Mon D YYYY" (for example "Dec 2 2026"). A
// reproducible build sets it through SOURCE_DATE_EPOCH.
const char* buildDate();
