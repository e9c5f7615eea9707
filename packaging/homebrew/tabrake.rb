# Homebrew formula for tabrake, built from the release tarball that
# `cmake --build BUILD --target package_source` makes. The url and sha256
# are those of the published tarball, filled in at each release.
class Tabrake < Formula
  desc "Package-name completion for Composer in bash, zsh and fish"
  homepage "https://tabrake.invalid/"
  url "https://tabrake.invalid/releases/tabrake-0.1.0.tar.gz"
  sha256 "0000000000000000000000000000000000000000000000000000000000000000"
  license "MIT"

  depends_on "cmake" => :build
  depends_on "ninja" => :build
  # The bash function needs bash 4 or later; macOS's own bash is 3.2.
  depends_on "bash"
  depends_on "bash-completion@2"

  def install
    # A prefix other than /usr: bash-completion@2's completions folder for
    # bash, zsh's site-functions and fish's vendor_completions.d, each
    # under the prefix, which Homebrew links into its own share/.
    system "cmake", "-S", ".", "-B", "build", "-G", "Ninja",
           "-DTABRAKE_BUILD_TESTS=OFF", *std_cmake_args
    system "cmake", "--build", "build"
    system "cmake", "--install", "build"
  end

  def caveats
    <<~EOS
      The bash completion needs Homebrew's bash (bash 4 or later) with
      bash-completion@2 loaded in ~/.bash_profile; macOS's /bin/bash is 3.2.
    EOS
  end

  test do
    (testpath/"composer.json").write <<~JSON
      {"require": {"monolog/monolog": "^3", "psr/log": "^3"}}
    JSON
    output = with_env(COMP_LINE: "composer update mo", COMP_POINT: "18") do
      shell_output("#{bin}/tabrake")
    end
    assert_equal "monolog/monolog\n", output
  end
end
