# Fish completion for Composer with tabrake, for a config.fish that sources
# this file (`source /usr/share/tabrake/tabrake.fish`).
#
# The completion itself is composer.fish: fish's own, with the package names
# of the project answered by tabrake. In a vendor_completions.d directory
# that fish reads (the Debian package puts it in
# /usr/share/fish/vendor_completions.d) fish finds it by itself and this
# file is not needed. Elsewhere this file finds it beside itself, or in
# ../fish/vendor_completions.d, and puts that directory first on
# $fish_complete_path, so that fish loads it in place of its own, which it
# then loads itself; php.fish beside it completes `php composer.phar`.
set -l here (string replace -r -- '/[^/]*$' '' (status current-filename))
for dir in $here $here/../fish/vendor_completions.d
    if test -f $dir/composer.fish
        contains -- $dir $fish_complete_path; or set -p fish_complete_path $dir
        # composer.phar with a path, which fish would not load it for.
        source $dir/composer.phar.fish
        break
    end
end
