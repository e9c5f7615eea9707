# Fish completion for composer.phar, by name or with a path
# (./composer.phar, bin/composer.phar): the line is completed as the same
# line of composer, by composer.fish beside this file. fish finds this file
# for a path too, but a --wraps holds only for the name as typed.
#
# __tabrake_composer_complete_as N completes the process up to the cursor
# with its first N words, after any NAME=value ones, read as `composer`;
# php.fish uses it for `php composer.phar`. The words are fish's own
# tokens, quoted again; the word under the cursor stays as typed.
function __tabrake_composer_complete_as
    set -l tokens (commandline -opc)
    set -l assignments
    while set -q tokens[1]; and string match -qr -- '^[A-Za-z_][A-Za-z0-9_]*=' $tokens[1]
        set -a assignments $tokens[1]
        set -e tokens[1]
    end
    set -l line (string escape -- $assignments) composer
    set -a line (string escape -- $tokens[(math $argv[1] + 1)..-1])
    complete -C (string join ' ' -- $line (commandline -ct))
end

# Once, however often this file is read (at start-up, and by fish when
# composer.phar is a command).
complete -c composer.phar | string match -q -- '*__tabrake_composer_complete_as*'
or complete -c composer.phar -f -a '(__tabrake_composer_complete_as 1)'
