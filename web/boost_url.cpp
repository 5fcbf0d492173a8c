// Boost.URL's compiled part, for the page: the system's library is built
// for the desktop, its headers carry the whole source.
#include <boost/url/src.hpp>
