#pragma once

namespace Tekmira::Pressable {

// Lets a screen reader press what a mouse click presses: a ClickLabel, and
// a PictureBox that something listens to for clicks, offer the press action
// on the accessibility bus, as a link. Installed once; the controls call it.
void install();

} // namespace Tekmira::Pressable
