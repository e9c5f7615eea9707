# Fish completion of Composer package names by tabrake.
#
# Copy it to ~/.config/fish/completions/composer.fish, where it replaces
# fish's own completion for `composer`, or `source` it from config.fish, where
# it adds the package names to fish's own.

function __tabrake_composer_complete
    set -l before (commandline -cp | string collect)
    set -l current (commandline -ct)
    set -l previous (commandline -opc)[-1]
    # tabrake never sees an empty word: after `composer update php ` it would
    # offer "php" again. Offer nothing for an empty word unless it follows
    # "update", where tabrake lists every name.
    if test -z "$current"; and test "$previous" != update
        return 0
    end
    # The text up to the cursor is all tabrake reads; the cursor counts
    # characters, as `string length` does.
    COMP_LINE="$before" COMP_POINT=(string length -- "$before") command tabrake 2>/dev/null
end

complete -c composer -f -a '(__tabrake_composer_complete)'
complete -c composer.phar -f -a '(__tabrake_composer_complete)'
