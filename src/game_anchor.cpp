// Keeps the game library non-empty while its folders fill up.
namespace cw {
int gameLibraryAnchor = 0;
}
