// The add-in is assembled from the area libraries; this file only gives the
// shared library a source of its own.
