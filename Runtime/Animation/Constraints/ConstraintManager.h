// Runs the constraint components once per frame: orders them so each runs
// after the constraints moving its sources or ancestors, evaluates each
// dependency group on the job workers and writes the results back.
#pragma once
#include "Runtime/Animation/Constraints/ConstraintJob.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Jobs/JobTypes.h"

class ConstraintComponent;

class ConstraintManager : public BaseBehaviourManager
{
public:
    ConstraintManager();
    ~ConstraintManager() override;
    void Update() override;
    static ConstraintManager& Instance();

private:
    JobWaitHandle m_JobFence;
};

bool IsConstraintEvaluable(const Zeruz::Component* component);
void BuildConstraintJob(ConstraintJobData& record, ConstraintComponent& constraint);
void ConstraintManagerUpdate();
