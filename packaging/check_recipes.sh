#!/usr/bin/env bash
# Checks what can be checked here of the Homebrew formula and the APKBUILD,
# which run only on a Mac and on Alpine: the release tarball they build
# from, the files their installs make (the install rules run with each
# one's prefix and options, into a scratch folder), the folders each
# system's shells read, their version and licence, a lint by reading, and
# the formula's own test against the built program.
#
# Usage: packaging/check_recipes.sh [BUILD_DIR]   (BUILD_DIR: build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/ci}" && pwd)
fail() { echo "check_recipes: $*" >&2; exit 1; }
formula=packaging/homebrew/tabrake.rb
apkbuild=packaging/alpine/APKBUILD
version=$(sed -n 's/^project(tabrake VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The release tarball: everything under tabrake-VERSION/, the recipes in
# it, nothing of a build tree or of git.
cmake --build "$build" --target package_source >/dev/null
tarball=$build/tabrake-$version.tar.gz
[ -f "$tarball" ] || fail "package_source made no $tarball"
tar -tzf "$tarball" >"$work/listing"
for file in CMakeLists.txt LICENSE "$formula" "$apkbuild" shells/zsh/_composer; do
  grep -qx "tabrake-$version/$file" "$work/listing" || fail "the tarball lacks $file"
done
! grep -v "^tabrake-$version/" "$work/listing" | grep -q . ||
  fail "the tarball has files outside tabrake-$version/"
! grep -E "^tabrake-$version/(build|\.git)" "$work/listing" | grep -q . ||
  fail "the tarball holds a build tree or git's files"

# Where each system's shells look, under the install's prefix.
expect_files() {  # ROOT FILE...
  local root=$1 file
  shift
  for file in "$@"; do
    [ -f "$root$file" ] || fail "$root$file is missing; the install made:
$(cd "$root" && find . -type f | sort)"
  done
}
install_into() {  # DESTDIR PREFIX [zsh folder for /usr]
  # The build tree's note of the folders an install made belongs to real
  # installs: kept as it was.
  local note=$build/install_created_dirs.txt saved=
  [ -f "$note" ] && saved=$(cat "$note")
  DESTDIR=$1 TABRAKE_ZSH_USR_DIR=${3:-vendor-completions} \
    cmake --install "$build" --prefix "$2" >/dev/null
  if [ -n "$saved" ]; then echo "$saved" >"$note"; else rm -f "$note"; fi
}

# Alpine: the prefix /usr, zsh's site-functions.
grep -q -- '-DCMAKE_INSTALL_PREFIX=/usr' "$apkbuild" || fail "APKBUILD: prefix"
grep -q -- '-DTABRAKE_ZSH_USR_DIR=site-functions' "$apkbuild" || fail "APKBUILD: zsh folder"
install_into "$work/alpine" /usr site-functions
expect_files "$work/alpine" /usr/bin/tabrake /etc/bash_completion.d/tabrake \
  /usr/share/tabrake/tabrake.bash /usr/share/zsh/site-functions/_composer \
  /usr/share/fish/vendor_completions.d/composer.fish \
  /usr/share/fish/vendor_completions.d/composer.phar.fish \
  /usr/share/fish/vendor_completions.d/php.fish \
  /usr/share/fish/vendor_conf.d/tabrake.fish /usr/share/zsh/site-functions/_php \
  /usr/share/man/man1/tabrake.1.gz
# abuild's -doc subpackage takes man pages and share/doc.
grep -q '^subpackages="$pkgname-doc"' "$apkbuild" || fail "APKBUILD: -doc"

# Homebrew: a keg prefix, whose share/ Homebrew links into its own, where
# bash-completion@2, zsh and fish look.
keg=/opt/homebrew/Cellar/tabrake/$version
install_into "$work/brew" "$keg"
expect_files "$work/brew$keg" /bin/tabrake \
  /share/bash-completion/completions/composer /share/tabrake/tabrake.bash \
  /share/zsh/site-functions/_composer \
  /share/fish/vendor_completions.d/composer.fish \
  /share/fish/vendor_completions.d/composer.phar.fish \
  /share/fish/vendor_completions.d/php.fish /share/fish/vendor_conf.d/tabrake.fish \
  /share/zsh/site-functions/_php
for link in composer.phar php; do
  [ -L "$work/brew$keg/share/bash-completion/completions/$link" ] ||
    fail "Homebrew: no $link link for bash-completion"
done

# Version, licence, source: the recipes name this release's tarball.
grep -qx "pkgver=$version" "$apkbuild" || fail "APKBUILD: pkgver is not $version"
grep -qx 'license="MIT"' "$apkbuild" || fail "APKBUILD: licence"
grep -q '^source=".*/$pkgname-$pkgver.tar.gz"$' "$apkbuild" || fail "APKBUILD: source"
grep -qx 'builddir="$srcdir/$pkgname-$pkgver"' "$apkbuild" || fail "APKBUILD: builddir"
grep -qx "  url \".*/tabrake-$version.tar.gz\"" "$formula" || fail "formula: url"
grep -qx '  license "MIT"' "$formula" || fail "formula: licence"

# Lint by reading. The APKBUILD is shell: it must parse, indent with tabs
# (abuild's rule) and define what abuild requires.
sh -n "$apkbuild" || fail "APKBUILD does not parse"
! grep -nE '^ +[a-z]' "$apkbuild" | grep -q . || fail "APKBUILD: indent with tabs"
for name in pkgname pkgver pkgrel pkgdesc url arch license source sha512sums; do
  grep -q "^$name=" "$apkbuild" || fail "APKBUILD: no $name"
done
# brew style's rules for desc: at most 80 characters, no leading article or
# the formula's name, no trailing full stop; two-space indents.
desc=$(sed -n 's/^  desc "\(.*\)"$/\1/p' "$formula")
[ -n "$desc" ] && [ ${#desc} -le 80 ] || fail "formula: desc"
[[ $desc != [Aa]\ * && $desc != [Aa]n\ * && $desc != [Tt]he\ * &&
   $desc != [Tt]abrake* && $desc != *. ]] || fail "formula: desc \"$desc\""
! grep -nE '^( {1}| {3}| {5})[^ ]|	' "$formula" | grep -q . ||
  fail "formula: indent with two spaces"
ruby=$(command -v ruby || true)
[ -z "$ruby" ] || "$ruby" -c "$formula" >/dev/null || fail "formula does not parse"

# The formula's test, run against the built program.
mkdir "$work/project"
sed -n '/^    (testpath\/"composer.json").write <<~JSON$/,/^    JSON$/p' "$formula" |
  sed '1d;$d;s/^      //' >"$work/project/composer.json"
[ -s "$work/project/composer.json" ] || fail "formula: no test project"
line=$(sed -n 's/.*COMP_LINE: "\([^"]*\)".*/\1/p' "$formula")
point=$(sed -n 's/.*COMP_POINT: "\([0-9]*\)".*/\1/p' "$formula")
want=$(sed -n 's/^    assert_equal "\(.*\)\\n", output$/\1/p' "$formula")
got=$(cd "$work/project" && env -i COMP_LINE="$line" COMP_POINT="$point" "$build/tabrake")
[ "$got" = "$want" ] || fail "formula's test: got \"$got\", wants \"$want\""
echo "check_recipes: all good (run on a Mac and on Alpine only by hand)"
