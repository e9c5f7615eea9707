# Fish completion for `php composer.phar ...` (a composer.phar in any
# folder, after PHP's options): the words after the script are completed
# as composer's (composer.phar.fish beside this file). Any other line of
# php is left to the php completion fish had before: the next php.fish
# along $fish_complete_path, loaded here, and fish's files.
set -l self (status current-filename)
set -l after_self false
for file in $fish_complete_path/php.fish
    if test "$file" = "$self"
        set after_self true
    else if $after_self; and test -f $file
        source $file
        break
    end
end
functions -q __tabrake_composer_complete_as
or source (string replace -r -- '[^/]*$' '' $self)composer.phar.fish

# Prints how many words php and its options take with the script, where
# the script is composer.phar and the cursor is past it; fails otherwise.
# -d and -c alone take the next word as their value.
function __tabrake_php_composer_words
    set -l tokens (commandline -opc)
    set -l first 1
    while set -q tokens[$first]; and string match -qr -- '^[A-Za-z_][A-Za-z0-9_]*=' $tokens[$first]
        set first (math $first + 1)
    end
    set -l i (math $first + 1)
    while set -q tokens[$i]; and string match -q -- '-*' $tokens[$i]
        contains -- $tokens[$i] -d -c; and set i (math $i + 1)
        set i (math $i + 1)
    end
    set -q tokens[$i]; and string match -qr -- '(^|/)composer\.phar$' $tokens[$i]
    or return 1
    math $i - $first + 1
end

complete -c php -n __tabrake_php_composer_words -f \
    -a '(__tabrake_composer_complete_as (__tabrake_php_composer_words))'
