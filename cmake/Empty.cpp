// Stands in for the sources of a library that has none of its own (yet).
