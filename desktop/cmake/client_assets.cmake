# Placeholder until the client build and the asset generator exist.
set(LARKSPIN_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
add_library(client_assets INTERFACE)
