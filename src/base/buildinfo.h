#pragma once

// The build number shown in the window and sent to the timing system.
inline constexpr int kBuildNumber = 201508121;
