// The magnitude of a flux, shared by the series operation "Magnitude" and the importers of
// fluxes, so a flux gives the same magnitude whichever way it comes in.
#pragma once

namespace qel {

// -2.5 log10(flux), the flux held in single precision as the series hold their values and
// the result rounded once to single precision. A flux of 0 or below, or one that is not a
// number, has no magnitude: the result is then not finite (NaN, or -infinity for an infinite
// flux), and callers leave the point out.
float FluxMagnitude(float flux);

}  // namespace qel
