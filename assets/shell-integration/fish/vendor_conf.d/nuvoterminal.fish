# NUVOTerminal shell integration for fish: restores XDG_DATA_DIRS, then reports the folder and prompt marks.

if test -n "$NUVO_FISH_XDG_DATA_DIRS"
    set -gx XDG_DATA_DIRS $NUVO_FISH_XDG_DATA_DIRS
else
    set -e XDG_DATA_DIRS
end
set -e NUVO_FISH_XDG_DATA_DIRS

if status is-interactive
    function _nuvo_prompt --on-event fish_prompt
        printf '\e]7;file://%s\a' (string escape --style=url -- $PWD)
    end

    # fish 4.3 and later mark their own prompts and commands; 4.0 to 4.2 all but the end of the prompt.
    set -l _nuvo_version (string split . -- $version)
    set -l _nuvo_major (string match -r '^[0-9]+' -- $_nuvo_version[1])
    set -l _nuvo_minor (string match -r '^[0-9]+' -- $_nuvo_version[2])
    test -n "$_nuvo_major"; or set _nuvo_major 0
    test -n "$_nuvo_minor"; or set _nuvo_minor 0
    set -g _nuvo_marks
    if test $_nuvo_major -gt 4; or begin; test $_nuvo_major -eq 4; and test $_nuvo_minor -ge 3; end
        set -g _nuvo_marks
    else if test $_nuvo_major -eq 4
        set -g _nuvo_marks B
    else
        set -g _nuvo_marks A B
        function _nuvo_preexec --on-event fish_preexec
            printf '\e]133;C\a'
        end
        function _nuvo_postexec --on-event fish_postexec
            printf '\e]133;D;%s\a' $status
        end
    end

    if set -q _nuvo_marks[1]
        function _nuvo_wrap --on-event fish_prompt
            if string match -q '*_nuvo_user_prompt*' -- (functions fish_prompt 2>/dev/null)
                return
            end
            functions -e _nuvo_user_prompt
            functions -q fish_prompt; and functions -c fish_prompt _nuvo_user_prompt
            function fish_prompt
                # The user's prompt runs first, so it sees the last command's status.
                set -l _nuvo_text (_nuvo_user_prompt | string collect -N)
                if contains A $_nuvo_marks
                    printf '\e]133;A\a'
                end
                printf '%s\e]133;B\a' "$_nuvo_text"
            end
        end
    end
end
