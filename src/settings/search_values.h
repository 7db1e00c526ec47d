// The values of one period search: what the search dialog shows, what a document and the
// profile keep, what the search and qel-batch take. One struct, so that a value added for a
// new method travels from the dialog to the kernel and back without a conversion to mend.
#pragma once

#include <string>
#include <string_view>

#include "platform/profile.h"

namespace qel {

struct SearchValues {
    float start = 0.1f;             // the first trial period ("PerIni")
    float end = 10.0f;              // the grid stops one step short of it ("PerFin")
    int points = 300;               // the number of trial periods ("PerPuntos")
    int method = 0;                 // the index into the method list ("PerAlg")
    std::string parameter = "5,2";  // the method's parameter text, "" for none ("PerPar")
    // A value a new method needs goes after these, with the default that searches as before,
    // and into LoadSearchValues/SaveSearchValues: the lists {start, end, points, method,
    // parameter} written elsewhere then keep their meaning.
    // The grid set from the data (frequencies 1/(oversampling x time span) apart) instead of
    // the count of points ("PerAuto", "PerSobremuestreo").
    bool autoGrid = false;
    float oversampling = 5.0f;
    // The Lomb-Scargle methods (6, 7) on a grid uniform in frequency: the largest difference
    // allowed from the exact sums' power at every trial; 0 asks for the exact sums
    // ("PerTolerancia").
    double tolerance = 1e-9;

    friend bool operator==(const SearchValues&, const SearchValues&) = default;
};

// The keys of a search in `section`, in their fixed order; a missing or unreadable key gives
// the default of SearchValues.
SearchValues LoadSearchValues(const Profile& profile, std::string_view section);
void SaveSearchValues(Profile& profile, std::string_view section, const SearchValues& values);

}  // namespace qel
