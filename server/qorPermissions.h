// What the signed-in user's role may do: 54 numbered rights and the image zoom limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class qorPermissions {
public:
    static constexpr int kSlotCount = 54;
    static constexpr int kNamedRights = 52;
    static constexpr int32_t kDefaultMaxImageZoom = 550;
    // Slots other code reads by number.
    static constexpr int kMirrorSlot = 23; // follows CanEditSourceProfile
    static constexpr int kEditTICLimit = 24;
    static constexpr int kEditSourceProfile = 26;
    static constexpr int kClearedSlot = 50; // false after every parse
    static constexpr int kLimitMagnification = 52;
    static constexpr int kUseFx = 53;

    // Every right granted, zoom limit 550.
    qorPermissions();

    // Reads a permissions document. Unreadable text withholds every right (the role's
    // rights are unknown then) and answers false; otherwise true.
    bool parse(const std::string& xml);
    void revokeAll();

    bool get(int slot) const { return slot >= 0 && slot < kSlotCount && slots[slot]; }
    // The right's element name, or null for a slot without one or out of range.
    static const char* slotName(int slot);
    // The slot of an element name, or -1.
    static int slotOf(const std::string& name);
    // Whether the right of that element name is granted; no rights known (null) grant none.
    static bool granted(const qorPermissions* rights, const char* name) { return rights && rights->get(slotOf(name)); }
    // The zoom limit in force: maxImageZoom while CanLimitMagnification is granted.
    int32_t zoomLimit() const;

    std::array<bool, kSlotCount> slots{};
    int32_t maxImageZoom = kDefaultMaxImageZoom;
};
