// The tray image on its way to the desktop: decoded from PNG, and drawn as a
// symbolic icon for hosts that recolour icons by name.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "gtk/gtk_backend.hpp"
#include "gtk/status_notifier.hpp"

namespace platform::gtk {
namespace {

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TrayImage, TheEmbeddedArtworkDecodesToBlackPixelsOfVaryingOpacity) {
  GtkBackend backend;
  auto image = backend.menus().decode_png(read_file(LARKSPIN_SOURCE_DIR "/desktop/icons/tray.png"));
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 64u);
  EXPECT_EQ(image->height, 64u);
  ASSERT_EQ(image->rgba.size(), 64u * 64u * 4u);
  std::set<int> opacities;
  for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
    EXPECT_EQ(image->rgba[i] | image->rgba[i + 1] | image->rgba[i + 2], 0) << "pixel " << i / 4;
    opacities.insert(image->rgba[i + 3]);
  }
  EXPECT_TRUE(opacities.count(0) && opacities.count(255));
}

TEST(TrayImage, WhatIsNotAPngIsRefused) {
  GtkBackend backend;
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'},
        // A PNG cut short after its signature.
        std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}}) {
    auto image = backend.menus().decode_png(bytes);
    ASSERT_FALSE(image.ok());
    EXPECT_TRUE(image.error().starts_with("failed to decode the image: ")) << image.error();
  }
}

TEST(TrayImage, SymbolicIconHasOnePathPerOpacityOfRunsAlongTheRows) {
  // Row 0: opaque, opaque, clear. Row 1: half, opaque, opaque.
  Image image{3, 2, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0,
                     0, 0, 0, 128, 0, 0, 0, 255, 0, 0, 0, 255}};
  EXPECT_EQ(symbolic_svg(image),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\" viewBox=\"0 0 3 2\">\n"
            "<path fill-opacity=\"0.502\" d=\"M0 1h1v1h-1z\"/>\n"
            "<path fill-opacity=\"1\" d=\"M0 0h2v1h-2zM1 1h2v1h-2z\"/>\n"
            "</svg>\n");
}

}  // namespace
}  // namespace platform::gtk
