#pragma once
// How urgently a spoken announcement interrupts the screen reader.

namespace brindlemoor {

enum class AnnouncementPriority { medium, high };

} // namespace brindlemoor
