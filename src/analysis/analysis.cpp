// Placeholder translation unit until the first computation lands.
