// A catalogue's registration table, filled at start in the manner of Little CMS plug-ins:
// the catalogue names none of its members; each family of drivers hands it its rows from
// its own library, through a registration call the program makes at start.
#pragma once

#include <mutex>
#include <span>
#include <vector>

// Lookups see the rows in the order their tables were handed over, a table's rows in their
// own order. A table handed over again adds nothing, so registration calls may repeat.
template <class Row>
class UURegistrationTable {
public:
    // False, and nothing added, when these rows were handed over before.
    bool add(std::span<const Row> rows)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::span<const Row>& table : mTables)
            if (table.data() == rows.data() && table.size() == rows.size())
                return false;
        mTables.push_back(rows);
        return true;
    }

    // Every row handed over, in order.
    std::vector<Row> rows() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Row> all;
        for (const std::span<const Row>& table : mTables)
            all.insert(all.end(), table.begin(), table.end());
        return all;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::span<const Row>> mTables;
};
