// A process-wide table of shared objects: each key owns one object and counts the users
// that hold it. The last release deletes the object, or, in a pool made to keep some, puts it
// aside: the latest few released objects stay out of sight (no peek, count or size sees them)
// until an acquire of their key takes them back. Used by the tile renderers to share profile
// maps, modulation bitmaps and the per-display colour engines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

template <class Key, class T>
class PointerPool {
public:
    PointerPool() = default;
    // Keeps up to this many released objects aside for their keys' next users.
    explicit PointerPool(size_t keepReleased) : mKeepReleased(keepReleased) {}
    PointerPool(const PointerPool&) = delete;
    PointerPool& operator=(const PointerPool&) = delete;
    ~PointerPool() { cleanUp(); }

    // Takes one more reference of the key's object. An absent key gives null when only an
    // existing object was asked for, otherwise a new default object with one reference.
    T* acquire(const Key& key, bool onlyExisting)
    {
        auto it = mEntries.find(key);
        if (it != mEntries.end()) {
            ++it->second.count;
            return it->second.object;
        }
        if (T* kept = takeKept(key)) {
            mEntries.emplace(key, Entry{kept, 1});
            return kept;
        }
        if (onlyExisting)
            return nullptr;
        T* object = new T();
        mEntries.emplace(key, Entry{object, 1});
        return object;
    }

    // The key's object without taking a reference; null when absent.
    T* peek(const Key& key) const
    {
        auto it = mEntries.find(key);
        return it == mEntries.end() ? nullptr : it->second.object;
    }

    // Adopts the object under an absent key with one reference. When the key is present
    // nothing changes and the caller still owns the object.
    bool store(T* object, const Key& key)
    {
        if (!object || mEntries.count(key))
            return false;
        delete takeKept(key);
        mEntries.emplace(key, Entry{object, 1});
        return true;
    }

    // Gives back one reference; the last one deletes the object. False for an absent key.
    bool release(const Key& key)
    {
        auto it = mEntries.find(key);
        if (it == mEntries.end())
            return false;
        if (--it->second.count <= 0) {
            T* object = it->second.object;
            mEntries.erase(it);
            if (mKeepReleased == 0) {
                delete object;
            } else {
                mKept.emplace_back(key, object);
                if (mKept.size() > mKeepReleased) {
                    delete mKept.front().second;
                    mKept.erase(mKept.begin());
                }
            }
        }
        return true;
    }

    // Gives back one reference of whichever key holds this object.
    bool releaseObject(const T* object)
    {
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
            if (it->second.object == object)
                return release(it->first);
        return false;
    }

    // References held on the key (0 when absent).
    int32_t count(const Key& key) const
    {
        auto it = mEntries.find(key);
        return it == mEntries.end() ? 0 : it->second.count;
    }

    size_t size() const { return mEntries.size(); }

    // Deletes every object whatever its count.
    void cleanUp()
    {
        for (auto& entry : mEntries)
            delete entry.second.object;
        mEntries.clear();
        for (auto& kept : mKept)
            delete kept.second;
        mKept.clear();
    }

private:
    struct Entry {
        T* object;
        int32_t count;
    };
    // The key's object put aside, out of the kept list; null when none is kept.
    T* takeKept(const Key& key)
    {
        const auto it =
            std::find_if(mKept.begin(), mKept.end(), [&](const std::pair<Key, T*>& k) { return k.first == key; });
        if (it == mKept.end())
            return nullptr;
        T* object = it->second;
        mKept.erase(it);
        return object;
    }
    std::map<Key, Entry> mEntries;
    size_t mKeepReleased = 0;
    std::vector<std::pair<Key, T*>> mKept; // oldest first
};
