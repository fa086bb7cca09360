# NUVOTerminal shell integration for zsh: restores ZDOTDIR, then reports the folder, the title and prompt marks.

if [[ -n "${NUVO_ZSH_ZDOTDIR+x}" ]]; then
  ZDOTDIR="$NUVO_ZSH_ZDOTDIR"
  unset NUVO_ZSH_ZDOTDIR
else
  unset ZDOTDIR
fi
if [[ -r "${ZDOTDIR:-$HOME}/.zshenv" ]]; then
  source "${ZDOTDIR:-$HOME}/.zshenv"
fi

if [[ -o interactive ]]; then
  typeset -g _nuvo_ran=""
  typeset -g _nuvo_first=1

  # OSC 7: the folder as a file:// URL, control bytes and "%" written as %XX.
  _nuvo_folder() {
    local LC_ALL=C
    local p="$PWD" out="" c
    local -i i
    for (( i = 1; i <= ${#p}; i++ )); do
      c="${p[i]}"
      if [[ "$c" == [[:cntrl:]] || "$c" == "%" ]]; then
        out+="$(printf '%%%02X' "'$c")"
      else
        out+="$c"
      fi
    done
    printf '\e]7;file://%s\a' "$out"
  }

  _nuvo_precmd() {
    local _nuvo_status=$?
    local LC_ALL=C
    if [[ -n "$_nuvo_ran" ]]; then
      printf '\e]133;D;%s\a' "$_nuvo_status"
      _nuvo_ran=""
    fi
    _nuvo_folder
    local title="${PWD:t}"
    [[ "$PWD" == / ]] && title=/
    printf '\e]2;%s\a' "${title//[[:cntrl:]]/}"
    # Last among the hooks, so prompt themes that rebuild PS1 in their own hook still get the marks.
    precmd_functions=(${precmd_functions:#_nuvo_mark} _nuvo_mark)
    if [[ -n "$_nuvo_first" ]]; then
      _nuvo_first=""
      if [[ ! -o prompt_percent ]]; then
        print -u2 "NUVOTerminal: zsh marks no prompt while prompt_percent is off (setopt prompt_percent)"
      fi
      zmodload zsh/sched 2>/dev/null && sched +0 _nuvo_mark "$_nuvo_status"
    fi
    return $_nuvo_status
  }

  _nuvo_mark() {
    if [[ -o prompt_percent && "$PS1" != *$'\e]133;A'* ]]; then
      PS1=$'%{\e]133;A\a%}'"$PS1"$'%{\e]133;B\a%}'
    fi
    return ${1:-0}
  }

  _nuvo_preexec() {
    _nuvo_ran=1
    printf '\e]133;C\a'
    printf '\e]2;%s\a' "${1//[[:cntrl:]]/}"
  }

  autoload -Uz add-zsh-hook
  add-zsh-hook precmd _nuvo_precmd
  add-zsh-hook precmd _nuvo_mark
  add-zsh-hook preexec _nuvo_preexec
fi
