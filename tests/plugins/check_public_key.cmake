# cmake -DSETTING=<Base64> -P check_public_key.cmake: the configure step's
# check of the updater's public-key setting, alone.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/minisign_public_key.cmake)
norvik_check_minisign_public_key("${SETTING}")
