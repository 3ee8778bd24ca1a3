# zand shell integration for zsh: the first file zsh reads, because ZDOTDIR
# points at this folder. It hands zsh back to the user's own startup files and
# hooks interactive shells.

typeset -g _zand_dir=${${(%):-%x}:A:h}
typeset -g _zand_prompt=${ZAND_PROMPT-1}
unset ZAND_PROMPT
# The nonce stays in this shell only: commands it runs never see it.
typeset -g _zand_nonce=${ZAND_NONCE-}
unset ZAND_NONCE

if (( ${+ZAND_ZDOTDIR} )); then
  export ZDOTDIR=$ZAND_ZDOTDIR
  unset ZAND_ZDOTDIR
else
  unset ZDOTDIR
fi

if [[ -f ${ZDOTDIR:-$HOME}/.zshenv ]]; then
  source ${ZDOTDIR:-$HOME}/.zshenv
fi
if [[ -o interactive ]]; then
  source $_zand_dir/zand.zsh
fi
